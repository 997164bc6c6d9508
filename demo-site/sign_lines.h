#pragma once
// The four lines of a sign, as they arrive in the query of a picture address
// ("l1=..&l2=..&l3=..&l4=..", UTF-8 percent-encoding).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <optional>

namespace plakaru::demosite {

using SignLines = std::array<QString, 4>;

// Each line holds at most this many UTF-16 code units; the generator pages clip to the same.
inline constexpr int kMaxLineLength = 64;
// A query longer than this cannot come from four lines within their limit.
inline constexpr int kMaxQueryBytes = 4096;

// The lines of `query`, or nothing with the reason in `error`. Missing lines are empty.
// Rejected: keys other than l1..l4, a key given twice, text that is not UTF-8, control
// characters, and lines or queries over their limits.
std::optional<SignLines> ParseSignLines(QByteArrayView query, QByteArray& error);

}  // namespace plakaru::demosite
