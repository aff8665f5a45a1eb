/*
 * Checks which page scripts fw::EditorDelegate hands to an attached web view: base64 payloads with
 * their announced size, JSON under tag -1, control values and MIDI, and that nothing goes out once
 * no view is attached. A recording view collects each script, HTML document and file it is given,
 * and a last test uses a view that sends again from inside evaluateScript.
 */
#include "framework/editor/EditorDelegate.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "framework/editor/PageScript.h"
#include "support/RecordingWebView.h"

namespace
{
class EditorDelegateTest : public ::testing::Test
{
protected:
    void SetUp() override { delegate.attachWebView(view); }

    fw::EditorDelegate delegate;
    fw::RecordingWebView view;
};
} // namespace

TEST_F(EditorDelegateTest, ArbitraryMessagesTravelAsBase64WithTheirAnnouncedSize)
{
    delegate.SendArbitraryMsgFromDelegate(14, 1, "1");
    delegate.SendArbitraryMsgFromDelegate(11, 0, nullptr);
    delegate.SendArbitraryMsgFromDelegate(11, -1, "x");
    delegate.SendArbitraryMsgFromDelegate(11, 3, nullptr);
    // The announced size is the encoded length plus one, so one byte ("MQ==") gives 5 and zero
    // bytes give 1; a negative size, or a null pointer with bytes, sends nothing.
    EXPECT_EQ(view.scripts(), (std::vector<std::string>{"SAMFD(14, 5, \"MQ==\")", "SAMFD(11, 1, \"\")"}));
}

TEST_F(EditorDelegateTest, JsonGoesAsCompactUtf8TextWithTheJsonTag)
{
    const nlohmann::json document = {{"value", 0.5}, {"id", "params"}, {"name", "Gr\xC3\xBC\xC3\x9F" "e"}};
    delegate.SendJSONFromDelegate(document);
    // Keys come out in sorted order with no spaces, and the UTF-8 bytes are passed on as they are.
    const std::string text = "{\"id\":\"params\",\"name\":\"Gr\xC3\xBC\xC3\x9F" "e\",\"value\":0.5}";
    ASSERT_EQ(view.scripts().size(), 1u);
    EXPECT_EQ(view.scripts()[0], fw::pagescript::arbitraryMsg(-1, text.data(), text.size()));
}

TEST_F(EditorDelegateTest, JsonThatIsNotValidUtf8ThrowsAndSendsNothing)
{
    EXPECT_THROW(delegate.SendJSONFromDelegate(nlohmann::json{{"name", "\xFF"}}), nlohmann::json::type_error);
    EXPECT_TRUE(view.scripts().empty());
}

TEST_F(EditorDelegateTest, OtherPageCallsUseTheirOwnFunctions)
{
    delegate.sendControlValueToPage(4, 0.5);
    delegate.sendControlMsgToPage(4, 7, 2, "ab");
    delegate.sendMidiMsgToPage(144, 60, 100);
    // Control values are printed with six decimals, and a control message follows the same size
    // rule as SAMFD: two bytes become four characters and size 5.
    EXPECT_EQ(view.scripts(), (std::vector<std::string>{"SCVFD(4, 0.500000)", "SCMFD(4, 7, 5, \"YWI=\")",
                                                        "SMMFD(144, 60, 100)"}));
}

TEST_F(EditorDelegateTest, WithoutAWebViewEverythingIsDropped)
{
    delegate.detachWebView();
    EXPECT_FALSE(delegate.hasWebView());
    delegate.SendArbitraryMsgFromDelegate(14, 1, "1");
    delegate.SendJSONFromDelegate(nlohmann::json::object());
    delegate.loadHtml("<p>");
    delegate.loadFile("/tmp/page.html");
    EXPECT_TRUE(view.scripts().empty());
    EXPECT_TRUE(view.htmlDocuments().empty());
    EXPECT_TRUE(view.files().empty());
}

TEST_F(EditorDelegateTest, PageCommandsAreNotHandledByDefault)
{
    EXPECT_FALSE(delegate.OnArbitraryMsgFromUI(8, 0, 6, "READY"));
}

TEST(EditorDelegateReuse, AViewThatAnswersAtOnceStillReadsItsOwnScript)
{
    // Sends a message of its own from inside the first evaluation, then records.
    class AnsweringView final : public fw::WebView
    {
    public:
        explicit AnsweringView(fw::EditorDelegate& delegate) : mDelegate(delegate) {}
        void evaluateScript(std::string_view script) override
        {
            if (scripts.empty() && !answering)
            {
                answering = true;
                // The nested send runs before the outer script is recorded, so the expected order
                // has the inner message first; the second entry checks that the outer script still
                // holds its own text after the nested call.
                mDelegate.SendArbitraryMsgFromDelegate(11, 3, "abc");
            }
            scripts.emplace_back(script);
        }
        void loadHtml(std::string_view) override {}
        void loadFile(std::string_view) override {}

        std::vector<std::string> scripts;
        bool answering = false;

    private:
        fw::EditorDelegate& mDelegate;
    };

    fw::EditorDelegate delegate;
    AnsweringView view(delegate);
    delegate.attachWebView(view);
    delegate.SendArbitraryMsgFromDelegate(14, 1, "1");
    EXPECT_EQ(view.scripts, (std::vector<std::string>{"SAMFD(11, 5, \"YWJj\")", "SAMFD(14, 5, \"MQ==\")"}));
}
