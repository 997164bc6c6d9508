// The program on Windows: the compiled-in settings handed to the composition root, which lets
// the user's settings file override them. It reads no argument of its own.

#include "platform/gbk_codec.h"
#include "program/program.h"

namespace {

plakaru::Settings CompiledSettings() {
    using plakaru::platform::Utf8ToGbk;
    return {plakaru::Text(Utf8ToGbk(PLAKARU_SITE_HOST)), plakaru::Text(Utf8ToGbk(PLAKARU_GENERATOR_HOME))};
}

}  // namespace

int main() {
    return plakaru::program::RunPlakaru(CompiledSettings(), {}, plakaru::program::SettingsFileUse::Read);
}
