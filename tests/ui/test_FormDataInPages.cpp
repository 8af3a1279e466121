// What is typed into a page's ordinary text fields: kept when the form is
// sent (never a password, nor a field marked autocomplete=off), offered
// back in the same field of the site's page, and gone after clearing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/CCorvaneApp.h"
#include "app/CMainFrame.h"
#include "platform/core/FormData.h"
#include "platform/window/Ui.h"
#include "tests/support/FrameTest.h"

namespace {

using platform::FormData;
using test_support::page;

class FormDataInPagesTest : public test_support::FrameTest<> {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        FormData::user().clear();
        const std::string form = page("Form",
                                      "<form action='/sent'>"
                                      "<input id='city' name='city'>"
                                      "<input id='town' name='town'>"
                                      "<input id='code' name='code' autocomplete='off'>"
                                      "<input id='pw' name='pw' type='password'>"
                                      "</form>");
        server_.set_html("/form", form);
        server_.set_html("/form-again", form);
        server_.set_html("/sent", page("Sent"));
        theApp.m_strStartURL = server_.url("/form");
        theApp.m_arrMoreURLs.clear();
    }
    void TearDown() override {
        FormData::user().clear();
        FrameTest::TearDown();
    }
    bool wait(const std::function<bool()>& done) {
        return platform::run_until(done, test_support::kPageWait);
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }
    std::string offered(const std::string& id = "city") {
        return script("(function(){ var l = document.getElementById('" + id +
                      "').list; return l ? Array.from(l.options).map(o => o.value).join('|') : "
                      "''; })()");
    }
};

TEST_F(FormDataInPagesTest, TypedValuesAreKeptOfferedBackAndCleared) {
    ASSERT_NO_FATAL_FAILURE(open_frame("Form"));
    ASSERT_EQ(script("document.getElementById('city').value = '上海';"
                     "document.getElementById('code').value = '1234';"
                     "document.getElementById('pw').value = 'secret';"
                     "document.forms[0].requestSubmit(); 'sent'"),
              "sent");
    ASSERT_TRUE(wait([&] { return title() == "Sent"; }));
    ASSERT_TRUE(wait([&] { return !FormData::user().values(origin(), "city").empty(); }));
    EXPECT_EQ(FormData::user().values(origin(), "city"), std::vector<std::string>{"上海"});
    // Only the ordinary field: the file holds nothing else.
    EXPECT_EQ(FormData(FormData::user().file()).entries(),
              (std::vector<FormData::Value>{{origin(), "city", "上海"}}));

    browser()->navigate(server_.url("/form"));
    ASSERT_TRUE(wait([&] { return title() == "Form"; }));
    EXPECT_TRUE(wait([&] { return offered() == "上海"; })) << offered();

    // After clearing, a value kept afresh for the other field shows when the
    // page's question was answered; the cleared one is not among the answer.
    ASSERT_TRUE(FormData::user().clear());
    ASSERT_TRUE(FormData::user().remember(origin(), {{"town", "嘉定"}}));
    browser()->navigate(server_.url("/form-again"));
    ASSERT_TRUE(wait([&] {
        return browser()->location_url() == server_.url("/form-again") && offered("town") == "嘉定";
    }));
    EXPECT_EQ(offered(), "");
}

}  // namespace
