#pragma once
// MainWindow with the controls picture generation uses, built on the recording fakes, with the
// handlers bound as the event table binds them. Page-driver calls and download requests are
// written into the form's log, so a test sees one sequence of everything a handler did.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fakes/fake_platform.h"

namespace plakaru::picture::testing {

// Fails the test when a handler reads a catalogue cell outside the list's rows.
class RowCheckingForm : public fakes::FakeForm {
public:
    [[nodiscard]] Text GetCell(platform::ControlRef ref, int row, int column) const override;
};

// Records every call, with the fake clock's time, into the shared log as "Page <call>".
class LoggingPageDriver : public fakes::FakePageDriver {
public:
    LoggingPageDriver(std::vector<std::string>& log, fakes::FakeClock& clock) : log_(log), clock_(clock) {}
    std::vector<long long> callTimesMs;  // one per entry of `calls`, since the clock's start

    platform::AttachResult Attach(platform::NativeHandle browser) override;
    bool SetInputValue(const Text& locator, const Text& value) override;
    bool ClickImage(const Text& locator) override;
    Text GetImageSrc(const Text& locator) override;

private:
    void Record();
    std::vector<std::string>& log_;
    fakes::FakeClock& clock_;
};

// Logs every request as "Fetch <method> host:port/path" and runs `onFetch` inside it, where a
// real download lets events through.
class LoggingWeb : public fakes::FakeWeb {
public:
    explicit LoggingWeb(std::vector<std::string>& log) : log_(log) {}
    std::function<void(const std::string& hostPortPath)> onFetch;

    bool SendRequest(platform::InternetHandle request, const Text& headers, const Bytes& body) override;

private:
    std::vector<std::string>& log_;
};

class PictureTest : public ::testing::Test {
protected:
    PictureTest();

    // Appends a catalogue row and its combo item, as the catalogue load does.
    void AddTemplate(const Text& title, const Text& address);
    void Fire(std::string_view control, platform::EventKind event);
    // Ticks the polling timer only while it runs, as a real timer would.
    void TickIfPolling();
    [[nodiscard]] fakes::FakeControl& Control(std::string_view name);
    [[nodiscard]] long long ElapsedMs() const;
    [[nodiscard]] int Count(std::string_view logEntry) const;

    fakes::FakePlatform fakes;
    RowCheckingForm form;
    LoggingPageDriver page{form.log, fakes.clock};
    LoggingWeb web{form.log};
    Context ctx{form,        fakes.events, fakes.messages, web,       page, fakes.moduleLoader,
                fakes.files, fakes.clock,  fakes.settings, fakes.skin, fakes.fileDialogs};

    static inline const Bytes kDesignPicture{std::string("\xFF\xD8\xFF design-time JPEG")};
    static constexpr const char* kHome = "http://generator.test/";
};

}  // namespace plakaru::picture::testing
