#pragma once
// Test fixture: the demo site in this process, on a free loopback port.

#include <gtest/gtest.h>

#include <QString>
#include <QUrl>
#include <memory>

#include "site_server.h"

namespace plakaru::demosite::test {

class LoopbackSite : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        server_ = SiteServer::Start(0, QString(), error);
        ASSERT_TRUE(server_) << error.toStdString();
    }

    QString Origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_->Port()); }
    QUrl At(const QString& pathAndQuery) const { return QUrl(Origin() + pathAndQuery); }

    std::unique_ptr<SiteServer> server_;
};

}  // namespace plakaru::demosite::test
