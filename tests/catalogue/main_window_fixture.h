#pragma once
// A main window holding just the controls the catalogue and the version check use, on fakes.

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"

namespace plakaru::testing {

class MainWindowFixture : public ::testing::Test {
protected:
    static constexpr const char* kCataloguePage = "site.test:80/qmzt/vornelk/shuju.html";
    static constexpr const char* kVersionPage = "site.test:80/qmzt/vornelk/vornelk.html";

    void SetUp() override {
        using platform::ControlKind;
        const platform::WindowLayout layout{
            .name = kMainWindow,
            .caption = "Tarvix<Plakaru>",
            .outer = {},
            .client = {},
            .controls = {
                {.name = "超级列表框1",
                 .kind = ControlKind::ReportList,
                 .columns = {{"id", 50}, {"标题", 200}, {"地址", 300}}},
                {.name = "组合框1", .kind = ControlKind::ComboBox, .items = {"<placeholder>"}},
                {.name = "标签_图片数量", .kind = ControlKind::Label, .text = "0"},
                {.name = "标签_官方版本", .kind = ControlKind::Label, .text = "0.0"},
                {.name = "标签_当前版本", .kind = ControlKind::Label, .text = "1.0"},
                {.name = "编辑框_公告", .kind = ControlKind::EditBox, .text = "old notice"},
                {.name = "编辑框_更新内容", .kind = ControlKind::EditBox, .text = "old changes"},
            }};
        fakes.form.CreateWindow(layout, {});
    }

    fakes::FakeControl& Control(std::string_view name) { return fakes.form.Control(kMainWindow, name); }

    fakes::FakePlatform fakes;
    Context ctx = fakes.context();
};

}  // namespace plakaru::testing
