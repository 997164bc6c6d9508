#include "picture/template_choice.h"

#include <gtest/gtest.h>

#include "picture_fixture.h"

namespace plakaru::picture::testing {
namespace {

class TemplateChoiceTest : public PictureTest {
protected:
    TemplateChoiceTest() {
        AddTemplate(
            "\xA1\xBE"
            "a\xA1\xBF",
            "http://generator.test/a.html");
        AddTemplate(
            "\xA1\xBE"
            "b\xA1\xBF",
            "http://generator.test/b.html");
        AddTemplate(
            "\xA1\xBE"
            "c\xA1\xBF",
            "http://generator.test/c.html?x=1&y=2");
        // A combo item without a catalogue row behind it.
        form.AddItem({kMainWindow, "组合框1"}, "stray");
        form.log.clear();
    }
};

TEST_F(TemplateChoiceTest, ChosenItemLoadsItsRowsAddressAndFocusesTheFirstLine) {
    form.Choose(kMainWindow, "组合框1", 3);

    const std::vector<std::string> expected = {
        "Navigate MainWindow/超文本浏览框1 http://generator.test/c.html?x=1&y=2",
        "SetText MainWindow/编辑框_地址 http://generator.test/c.html?x=1&y=2",
        "SetFocus MainWindow/编辑框1",
    };
    EXPECT_EQ(form.log, expected);  // the polling timer is left alone
    EXPECT_TRUE(Control("编辑框1").focused);
}

// With the keyboard the focus stays in the combo box, where the user goes on through the list.
TEST_F(TemplateChoiceTest, AnItemChangedWithTheKeyboardLoadsItsAddressAndLeavesTheFocus) {
    form.Choose(kMainWindow, "组合框1", 2, platform::EventKind::SelectionChangedByKeyboard);

    const std::vector<std::string> expected = {
        "Navigate MainWindow/超文本浏览框1 http://generator.test/b.html",
        "SetText MainWindow/编辑框_地址 http://generator.test/b.html",
    };
    EXPECT_EQ(form.log, expected);  // no SetFocus
    EXPECT_FALSE(Control("编辑框1").focused);
}

TEST_F(TemplateChoiceTest, ItemsWithoutARowDoNothing) {
    struct Case {
        const char* name;
        int item;
    };
    const Case cases[] = {{"placeholder", 0}, {"nothing chosen", -1}, {"item beyond the rows", 4}};
    for (const auto& row : cases) {
        for (const auto by :
             {platform::EventKind::SelectionChanged, platform::EventKind::SelectionChangedByKeyboard}) {
            SCOPED_TRACE(row.name);
            form.Choose(kMainWindow, "组合框1", row.item, by);
            EXPECT_EQ(ChosenTemplateRow(form), std::nullopt);
            EXPECT_TRUE(form.log.empty());
            EXPECT_EQ(Control("超文本浏览框1").address, Text(kHome));
        }
    }
}

}  // namespace
}  // namespace plakaru::picture::testing
