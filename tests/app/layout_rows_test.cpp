// Consistency of the layout data: names, parents, placement, and the event tables' bindings.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/layouts.h"
#include "platform/context.h"

namespace plakaru::app {
namespace {

using platform::ControlKind;
using platform::EventKind;

// Indexes a layout's rows by control name. The pointers lead to the layout's own rows, which must
// outlive the map. A repeated name fails the test and keeps the first row.
std::map<std::string_view, const platform::ControlRow*> ByName(const platform::WindowLayout& layout) {
    std::map<std::string_view, const platform::ControlRow*> rows;
    for (const auto& row : layout.controls) {
        EXPECT_TRUE(rows.emplace(row.name, &row).second) << "duplicate control " << row.name;
    }
    return rows;
}

// Controls the user sees lie inside the client area (or inside their group box); the working
// controls lie beyond its right or bottom edge. Timers are not drawn.
TEST(LayoutRows, ControlsSitInsideTheirParentUnlessTheyAreWorkers) {
    // Keyed by window and name together, since a name can occur in more than one window: 按钮1 is a
    // worker in the loading window but an ordinary button in the main one.
    const std::set<std::pair<std::string_view, std::string_view>> workers = {{kMainWindow, "超文本浏览框1"},
                                                                             {kMainWindow, "编辑框_地址"},
                                                                             {kMainWindow, "按钮2"},
                                                                             {kMainWindow, "超级列表框1"},
                                                                             {kLoadingWindow, "按钮1"}};
    // The list keeps all three layouts alive for the whole loop, so the row pointers in `rows`
    // stay valid during each pass.
    for (const auto& layout : {MainWindowLayout(), LoadingWindowLayout(), GalleryWindowLayout()}) {
        const auto rows = ByName(layout);
        for (const auto& row : layout.controls) {
            SCOPED_TRACE(std::string(layout.name) + "/" + std::string(row.name));
            // Without a parent the client area is the limit. Just the parent's width and height
            // are used below, so a control's position counts from its parent's corner.
            platform::Rect parent = layout.client;
            if (!row.parent.empty()) {
                // Ends the test on an unknown parent, before at() would throw.
                ASSERT_TRUE(rows.contains(row.parent));
                ASSERT_EQ(rows.at(row.parent)->kind, ControlKind::GroupBox);
                parent = rows.at(row.parent)->geometry;
            }
            if (row.kind == ControlKind::Timer) continue;
            const auto& g = row.geometry;
            // Touching the edge still counts as inside: left 10 with width 90 fits a parent 100
            // wide, width 91 does not.
            const bool inside = g.left >= 0 && g.top >= 0 && g.left + g.width <= parent.width &&
                                g.top + g.height <= parent.height;
            // Not the negation of `inside`: a control that merely straddles an edge is neither, so
            // it fails whether or not it is listed as a worker.
            const bool beyond = g.left >= parent.width || g.top >= parent.height;
            EXPECT_TRUE(workers.contains({layout.name, row.name}) ? beyond : inside);
        }
    }
}

TEST(LayoutRows, EveryBoundEventBelongsToAControlOfTheRightKind) {
    const std::map<EventKind, ControlKind> kindOf = {
        {EventKind::Clicked, ControlKind::Button},
        {EventKind::Tick, ControlKind::Timer},
        {EventKind::PageLoaded, ControlKind::Browser},
        {EventKind::SelectionChanged, ControlKind::ComboBox},
        {EventKind::SelectionChangedByKeyboard, ControlKind::ComboBox},
        {EventKind::SaveAsChosen, ControlKind::PictureBox},
        {EventKind::AllTemplatesChosen, ControlKind::PictureBox},
        {EventKind::ItemActivated, ControlKind::ThumbnailGrid}};
    const platform::Handler any = [] {};
    const MainWindowHandlers main{any, any, any, any, any, any, any, any, any, any, any, any, any};
    const LoadingWindowHandlers loading{any, any, any};
    const GalleryWindowHandlers gallery{any, any, any};
    const std::pair<platform::WindowLayout, platform::EventTable> windows[] = {
        {MainWindowLayout(), MainWindowEvents(main)},
        {LoadingWindowLayout(), LoadingWindowEvents(loading)},
        {GalleryWindowLayout(), GalleryWindowEvents(gallery)}};
    for (const auto& [layout, events] : windows) {
        const auto rows = ByName(layout);
        std::set<std::pair<std::string_view, EventKind>> seen;
        for (const auto& binding : events) {
            SCOPED_TRACE(std::string(layout.name) + "/" + std::string(binding.control));
            EXPECT_TRUE(seen.emplace(binding.control, binding.event).second) << "bound twice";
            if (binding.control.empty()) continue;
            ASSERT_TRUE(rows.contains(binding.control));
            EXPECT_EQ(rows.at(binding.control)->kind, kindOf.at(binding.event));
        }
    }
    // Every handler of the main window's table is bound: twelve control events (all templates
    // from the picture box's menu and from its button; a template chosen with the mouse and
    // with the keyboard) and two of the window.
    EXPECT_EQ(MainWindowEvents(main).size(), 14U);
    EXPECT_EQ(GalleryWindowEvents(gallery).size(), 3U);
    EXPECT_TRUE(MainWindowEvents({}).empty());
}

}  // namespace
}  // namespace plakaru::app
