// The macOS script queue of the editor delegate: what waits for the page, in which order
// it arrives, when the queue is emptied, and that a view which answers at once or a
// sender on another thread neither deadlocks nor reorders anything.
#include "framework/editor/EditorDelegate.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/RecordingWebView.h"

namespace
{
const std::string kJsReady = R"({"msg":"JSREADY"})";
// The framework's "params" document of a delegate without parameters.
const std::string kEmptyParams = R"(SAMFD(-1, 37, "eyJpZCI6InBhcmFtcyIsInBhcmFtcyI6W119"))";

// Sends one script of its own when the page opens, as the plug-in's full wave does.
class MacDelegate final : public fw::EditorDelegate
{
public:
    explicit MacDelegate(fw::Platform platform = fw::Platform::MacOS) : EditorDelegate(platform)
    {
        setDiagnosticSink({});
    }
    void OnEditorOpened() override { sendMidiMsgToPage(0, 0, ++mOpenings); }

private:
    int mOpenings = 0;
};

// Runs `answer` with each script before recording it.
class AnsweringView final : public fw::WebView
{
public:
    void evaluateScript(std::string_view script) override
    {
        if (answer)
            answer(std::string(script));
        mScripts.emplace_back(script);
    }
    const std::vector<std::string>& scripts() const noexcept { return mScripts; }
    void loadHtml(std::string_view) override {}
    void loadFile(std::string_view) override {}

    std::function<void(const std::string&)> answer;

private:
    std::vector<std::string> mScripts;
};

std::string script(int n) { return "SMMFD(1, 1, " + std::to_string(n) + ")"; }
std::string opened(int n) { return "SMMFD(0, 0, " + std::to_string(n) + ")"; }
} // namespace

TEST(ScriptQueue, ScriptsWaitForThePageAndFollowTheFrameworksParams)
{
    MacDelegate delegate;
    fw::RecordingWebView view;
    delegate.attachWebView(view);
    delegate.sendMidiMsgToPage(1, 1, 1);
    delegate.sendMidiMsgToPage(1, 1, 2);
    EXPECT_TRUE(view.scripts().empty());
    EXPECT_EQ(delegate.pendingScriptCount(), 2u);

    delegate.OnPageMessage(kJsReady);
    EXPECT_EQ(view.scripts(), (std::vector<std::string>{kEmptyParams, script(1), script(2), opened(1)}));

    delegate.OnPageMessage(kJsReady);
    EXPECT_EQ(view.scripts().size(), 6u) << "the second wave finds the queue empty";
    EXPECT_EQ(view.scripts()[5], opened(2));
}

TEST(ScriptQueue, OnWindowsScriptsGoAtOnce)
{
    MacDelegate delegate(fw::Platform::Windows);
    fw::RecordingWebView view;
    delegate.attachWebView(view);
    delegate.sendMidiMsgToPage(1, 1, 1);
    EXPECT_EQ(view.scripts(), std::vector<std::string>{script(1)});
}

TEST(ScriptQueue, TheQueueLivesOnlyWhileAViewIsAttached)
{
    MacDelegate delegate;
    fw::RecordingWebView view;
    delegate.sendMidiMsgToPage(1, 1, 1);
    EXPECT_EQ(delegate.pendingScriptCount(), 0u) << "nothing to send it to";

    delegate.attachWebView(view);
    delegate.sendMidiMsgToPage(1, 1, 2);
    delegate.detachWebView();
    EXPECT_EQ(delegate.pendingScriptCount(), 0u) << "closed before the page was ready";

    delegate.attachWebView(view);
    delegate.OnPageMessage(kJsReady);
    EXPECT_EQ(view.scripts(), (std::vector<std::string>{kEmptyParams, opened(1)}));
}

TEST(ScriptQueue, AfterTheFirstReadyPageAReopenedEditorQueuesNothing)
{
    MacDelegate delegate;
    fw::RecordingWebView first, second;
    delegate.attachWebView(first);
    delegate.OnPageMessage(kJsReady);
    delegate.detachWebView();
    EXPECT_TRUE(delegate.pageReady());

    delegate.attachWebView(second);
    delegate.sendMidiMsgToPage(1, 1, 7);
    EXPECT_EQ(second.scripts(), std::vector<std::string>{script(7)});
    EXPECT_EQ(delegate.pendingScriptCount(), 0u);
}

// Two scripts held for the page of a view that answers while it evaluates.
class HeldScripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        delegate.attachWebView(view);
        delegate.sendMidiMsgToPage(1, 1, 1);
        delegate.sendMidiMsgToPage(1, 1, 2);
    }

    MacDelegate delegate;
    AnsweringView view;
};

TEST_F(HeldScripts, AViewThatAnswersAtOnceDoesNotDeadlockOrReorder)
{
    // The page answers the first held script with a script of the plug-in's and a second
    // "JSREADY", both while the flush is still sending.
    bool answered = false;
    view.answer = [&](const std::string& text) {
        if (text == script(1) && !answered)
        {
            answered = true;
            delegate.sendMidiMsgToPage(1, 1, 3);
            delegate.OnPageMessage(kJsReady);
        }
    };

    delegate.OnPageMessage(kJsReady);

    EXPECT_EQ(view.scripts(), (std::vector<std::string>{kEmptyParams, script(1), script(2), script(3), kEmptyParams,
                                                        opened(1), opened(2)}));
    EXPECT_EQ(delegate.pendingScriptCount(), 0u);
    delegate.sendMidiMsgToPage(1, 1, 4);
    EXPECT_EQ(view.scripts().back(), script(4)) << "after the flush scripts go at once again";
}

TEST_F(HeldScripts, ASenderOnAnotherThreadDuringTheFlushNeitherBlocksNorOvertakes)
{
    view.answer = [&](const std::string& text) {
        if (text == script(1))
            std::thread([&] { delegate.sendMidiMsgToPage(1, 1, 3); }).join();
    };

    delegate.OnPageMessage(kJsReady);

    EXPECT_EQ(view.scripts(), (std::vector<std::string>{kEmptyParams, script(1), script(2), script(3), opened(1)}));
}

TEST_F(HeldScripts, AFlushThatFailsDoesNotHoldLaterScriptsBack)
{
    view.answer = [](const std::string& text) {
        if (text == script(1))
            throw std::runtime_error("view failed");
    };
    delegate.OnPageMessage(kJsReady); // the failure ends this message only

    view.answer = nullptr;
    delegate.sendMidiMsgToPage(1, 1, 5);
    EXPECT_EQ(view.scripts().back(), script(5));
}
