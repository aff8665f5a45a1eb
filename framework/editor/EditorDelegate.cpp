/*
 * Connects the plug-in to its editor page in both directions. Text posted by the page is parsed as
 * JSON and dispatched on its "msg" member to the page-entry hooks. Outgoing data becomes script
 * text built by pagescript and goes to the web view through evaluateScript. On Windows the script
 * is evaluated at once. On macOS it passes through a mutex-guarded queue, which OnWebContentLoaded
 * opens by setting mPageReady and then drains with FlushPendingScripts. mPageReady, mScriptQueue
 * and mFlushingScripts are shared between threads and are only read or written under
 * mScriptQueueMutex.
 */
#include "framework/editor/EditorDelegate.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "framework/editor/DiagnosticLine.h"
#include "framework/editor/PageJson.h"
#include "framework/editor/PageScript.h"
#include "framework/editor/WebView.h"
#include "framework/os/Base64.h"
#include "framework/vst3/Vst3Types.h"

namespace fw
{

namespace
{
using nlohmann::json;

constexpr int kMaxByte = 0xFF;

// A zero size passes with or without data; for example (0, nullptr) passes, (4, nullptr) fails,
// and any negative size fails.
bool isPayload(int dataSize, const void* data) { return dataSize == 0 || (dataSize > 0 && data != nullptr); }

// int32 truncates toward zero, so 127.9 gives 127 and true gives 1, while 256 or -1 give nothing.
std::optional<std::uint8_t> byteMember(const json& message, std::string_view key)
{
    const auto value = pagejson::int32(pagejson::member(message, key));
    if (!value || *value < 0 || *value > kMaxByte)
        return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

// A coordinate for a 32-bit float, limited to the float's range so the conversion is defined.
std::optional<float> floatMember(const json& message, std::string_view key)
{
    const auto value = pagejson::number(pagejson::member(message, key));
    if (!value)
        return std::nullopt;
    constexpr double kLargest = std::numeric_limits<float>::max();
    // For example, 1e300 becomes the float maximum instead of an out-of-range conversion.
    return static_cast<float>(std::clamp(*value, -kLargest, kLargest));
}

// What decodePageData makes of the text: three bytes for every four characters.
std::uint64_t decodedSize(std::string_view text) { return 3 * static_cast<std::uint64_t>(text.size()) / 4; }

std::string_view fileName(std::string_view path)
{
    // Both separators count, so "a/b\\page.html" gives "page.html"; a path with no separator is
    // returned whole.
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}
} // namespace

EditorDelegate::EditorDelegate(Platform platform) : mPlatform(platform), mDiagnosticSink(writeLineToStandardOutput)
{
}

void EditorDelegate::OnPageMessage(std::string_view text)
{
    // With exceptions off, bad text yields a discarded value; that value is not an object, so
    // member returns null and the message is dropped.
    const json message = json::parse(text.begin(), text.end(), nullptr, false);
    const json* kind = pagejson::member(message, "msg");
    if (kind == nullptr || !kind->is_string())
        return;
    // Only the dispatch is guarded, so a throwing handler or decode ends just this message.
    try
    {
        dispatchPageMessage(kind->get_ref<const std::string&>(), message);
    }
    catch (const std::exception&)
    {
        // What the message did before it failed stays done; the next one is handled afresh.
    }
}

void EditorDelegate::dispatchPageMessage(std::string_view kind, const json& message)
{
    // Rejects a missing, non-numeric or out-of-range index; with the default pageParamCount of 0,
    // every index is rejected.
    const auto paramIndex = [&]() -> std::optional<int> {
        const auto index = pagejson::int32(pagejson::member(message, "paramIdx"));
        if (!index || *index < 0 || *index >= pageParamCount())
            return std::nullopt;
        return *index;
    };

    if (kind == "SPVFUI")
    {
        const auto index = paramIndex();
        const auto value = pagejson::number(pagejson::member(message, "value"));
        // The value is clamped rather than rejected, so 1.5 arrives as 1 and -0.2 arrives as 0.
        if (index && value)
            setParamFromPage(*index, std::clamp(*value, 0.0, 1.0));
    }
    else if (kind == "BPCFUI")
    {
        if (const auto index = paramIndex())
            beginParamGestureFromPage(*index);
    }
    else if (kind == "EPCFUI")
    {
        if (const auto index = paramIndex())
            endParamGestureFromPage(*index);
    }
    else if (kind == "SAMFUI")
    {
        const json* data = pagejson::member(message, "data");
        if (data == nullptr || !data->is_string())
            return;
        const auto& text = data->get_ref<const std::string&>();
        const auto ctrlTag = pagejson::int32(pagejson::member(message, "ctrlTag"));
        const auto msgTag = pagejson::int32(pagejson::member(message, "msgTag"));
        // Bounding the decoded size up front keeps buffer.size() within int for the cast passed to
        // OnArbitraryMsgFromUI.
        if (!ctrlTag || !msgTag || decodedSize(text) > static_cast<std::uint64_t>(INT_MAX))
            return;
        // Carries the host's interface pointers, which a right click calls through: only
        // the framework's view creation may send it, never the page.
        if (*msgTag == vst3::kMsgVST3Host)
            return;
        const auto buffer = decodePageData(text);
        OnArbitraryMsgFromUI(*msgTag, *ctrlTag, static_cast<int>(buffer.size()), buffer.data());
    }
    else if (kind == "SMMFUI")
    {
        const auto status = byteMember(message, "statusByte");
        const auto data1 = byteMember(message, "dataByte1");
        const auto data2 = byteMember(message, "dataByte2");
        if (status && data1 && data2)
            midiFromPage(*status, *data1, *data2);
    }
    else if (kind == "SKPFUI")
    {
        const auto keyCode = pagejson::int32(pagejson::member(message, "keyCode"));
        const json* text = pagejson::member(message, "utf8");
        const auto shift = pagejson::boolean(pagejson::member(message, "S"));
        const auto control = pagejson::boolean(pagejson::member(message, "C"));
        const auto alt = pagejson::boolean(pagejson::member(message, "A"));
        const auto isUp = pagejson::boolean(pagejson::member(message, "isUp"));
        // Every member must be present; the modifiers and isUp must be real JSON booleans, so 0 or
        // 1 is refused.
        if (!keyCode || text == nullptr || !text->is_string() || !shift || !control || !alt || !isUp)
            return;
        const KeyPress key =
            KeyPress::fromPage(*keyCode, text->get_ref<const std::string&>(), *shift, *control, *alt);
        if (*isUp)
            keyUpFromPage(key);
        else
            keyDownFromPage(key);
    }
    else if (kind == "CTXMFUI")
    {
        const auto index = paramIndex();
        const auto x = floatMember(message, "x");
        const auto y = floatMember(message, "y");
        const auto dpr = floatMember(message, "dpr");
        if (index && x && y && dpr)
            OnContextMenuFromUI(*index, *x, *y, *dpr);
    }
    else if (kind == "JSREADY")
    {
        writeDiagnostic(kJsReadyLine);
        // A JSREADY message runs the same content-loaded sequence as the web view's own
        // notification.
        OnWebContentLoaded();
    }
}

void EditorDelegate::OnWebContentLoaded()
{
    writeDiagnostic(kContentLoadedLine);
    {
        // mPageReady is set under the lock before the params document is sent, so that on macOS
        // the document is evaluated directly instead of queued.
        const std::lock_guard lock(mScriptQueueMutex);
        mPageReady = true;
    }
    writeDiagnostic(kWebViewReadyLine);

    json params = json::array();
    // pageParamDescription must return JSON text; each one is parsed and appended in index order.
    for (int index = 0; index < pageParamCount(); ++index)
        params.push_back(json::parse(pageParamDescription(index)));
    const json document = {{"id", "params"}, {"params", std::move(params)}};
    writeDiagnostic(kSendingParamsLine);
    SendJSONFromDelegate(document);
    // The held scripts go only after the params document, so the page receives that document
    // first.
    if (mPlatform == Platform::MacOS)
        FlushPendingScripts();

    OnEditorOpened();
}

bool EditorDelegate::OnArbitraryMsgFromUI(int /*msgTag*/, int /*ctrlTag*/, int /*dataSize*/, const void* /*data*/)
{
    return false;
}

void EditorDelegate::OnContextMenuFromUI(int /*paramIdx*/, float /*x*/, float /*y*/, float /*dpr*/) {}

void EditorDelegate::setParamFromPage(int /*index*/, double /*normalized*/) {}

void EditorDelegate::beginParamGestureFromPage(int /*index*/) {}

void EditorDelegate::endParamGestureFromPage(int /*index*/) {}

void EditorDelegate::midiFromPage(std::uint8_t /*status*/, std::uint8_t /*data1*/, std::uint8_t /*data2*/) {}

bool EditorDelegate::keyDownFromPage(const KeyPress& key)
{
    if (key.virtualKey != KeyPress::kVirtualKeySpace || mSystem == nullptr)
        return false;
    mSystem->postKeyDown(mHostWindow, KeyPress::kVirtualKeySpace);
    return true;
}

bool EditorDelegate::keyUpFromPage(const KeyPress& /*key*/) { return false; }

void EditorDelegate::SendArbitraryMsgFromDelegate(int msgTag, int dataSize, const void* data)
{
    // With no web view attached, the message is dropped and mScript is left untouched.
    if (!isPayload(dataSize, data) || !mWebView)
        return;
    sendArbitraryScript(msgTag, data, static_cast<std::size_t>(dataSize));
}

void EditorDelegate::SendJSONFromDelegate(const json& document)
{
    // The text is produced before the view check, so a document that cannot be dumped throws even
    // when no view is attached.
    const std::string text = document.dump();
    if (!mWebView)
        return;
    sendArbitraryScript(kJsonMsgTag, text.data(), text.size());
}

void EditorDelegate::sendArbitraryScript(int msgTag, const void* data, std::size_t size)
{
    // Taken out while the view reads it, so that a view which answers at once with a
    // message of its own cannot overwrite the text it is reading.
    std::string script = std::move(mScript);
    pagescript::writeArbitraryMsg(script, msgTag, data, size);
    evaluateScript(script);
    mScript = std::move(script);
}

void EditorDelegate::sendControlValueToPage(int ctrlTag, double value)
{
    evaluateScript(pagescript::controlValue(ctrlTag, value));
}

void EditorDelegate::sendControlMsgToPage(int ctrlTag, int msgTag, int dataSize, const void* data)
{
    if (!isPayload(dataSize, data))
        return;
    evaluateScript(pagescript::controlMsg(ctrlTag, msgTag, data, static_cast<std::size_t>(dataSize)));
}

void EditorDelegate::sendMidiMsgToPage(int status, int data1, int data2)
{
    evaluateScript(pagescript::midiMsg(status, data1, data2));
}

void EditorDelegate::setEditorInitFunc(std::function<void()> initFunc) { mEditorInitFunc = std::move(initFunc); }

void EditorDelegate::notifyWebViewReady()
{
    if (mEditorInitFunc)
        mEditorInitFunc();
}

void EditorDelegate::setHostWindow(WindowsSystem& system, WindowHandle window) noexcept
{
    mSystem = &system;
    mHostWindow = window;
}

void EditorDelegate::loadHtml(std::string_view html)
{
    if (!mWebView)
        return;
    mPageAddress = kHtmlTextPageAddress;
    mWebView->loadHtml(html);
}

void EditorDelegate::loadFile(std::string_view path)
{
    if (!mWebView)
        return;
    mPageAddress = kFilePageOrigin;
    mPageAddress += fileName(path);
    mWebView->loadFile(path);
}

void EditorDelegate::sendParamValueScript(int paramIdx, double normalized)
{
    evaluateScript(pagescript::paramValue(paramIdx, normalized));
}

void EditorDelegate::evaluateScript(const std::string& script)
{
    // The platform is fixed at construction, so each delegate always takes the same one of these
    // two paths.
    if (mPlatform == Platform::MacOS)
        EvaluateScriptWhenReady(script);
    else
        evaluateNow(script);
}

void EditorDelegate::evaluateNow(std::string_view script)
{
    if (mWebView)
        mWebView->evaluateScript(script);
}

void EditorDelegate::detachWebView()
{
    // The pointer is cleared first, so EvaluateScriptWhenReady stops queuing. Scripts held while
    // the page was not yet ready are discarded, since no flush will come for them.
    mWebView = nullptr;
    const std::lock_guard lock(mScriptQueueMutex);
    if (!mPageReady)
        mScriptQueue.clear();
}

bool EditorDelegate::pageReady() const
{
    const std::lock_guard lock(mScriptQueueMutex);
    return mPageReady;
}

std::size_t EditorDelegate::pendingScriptCount() const
{
    const std::lock_guard lock(mScriptQueueMutex);
    return mScriptQueue.size();
}

void EditorDelegate::EvaluateScriptWhenReady(const std::string& script)
{
    {
        const std::lock_guard lock(mScriptQueueMutex);
        // While a flush runs, a script sent now would overtake the ones it is sending.
        if (!mPageReady || mFlushingScripts)
        {
            // Reading mWebView here decides whether the script is kept; with no view it is
            // dropped.
            if (mWebView)
                mScriptQueue.push_back(script);
            return;
        }
    }
    evaluateNow(script);
}

void EditorDelegate::FlushPendingScripts()
{
    {
        const std::lock_guard lock(mScriptQueueMutex);
        // A second caller returns at once; the running flush picks up whatever it queued.
        if (mFlushingScripts)
            return;
        mFlushingScripts = true;
    }
    std::deque<std::string> batch;
    try
    {
        for (;;)
        {
            batch.clear();
            {
                const std::lock_guard lock(mScriptQueueMutex);
                // Clearing the flag under the same lock that saw the queue empty means a script
                // queued by another thread is either in this check or evaluated directly, never
                // stranded.
                if (mScriptQueue.empty())
                {
                    mFlushingScripts = false;
                    return;
                }
                // Swapping takes the whole queue in one step, so later arrivals form the next
                // batch and keep their order.
                batch.swap(mScriptQueue);
            }
            // Evaluated outside the lock, because a view may answer at once with a message that
            // sends again and locks the mutex.
            for (const std::string& script : batch)
                evaluateNow(script);
        }
    }
    catch (...)
    {
        // Later scripts must not wait behind a flush that ended.
        const std::lock_guard lock(mScriptQueueMutex);
        mFlushingScripts = false;
        // The flag is already cleared, and the exception still reaches the caller; scripts not yet
        // sent stay in the dropped batch.
        throw;
    }
}

void EditorDelegate::writeDiagnostic(std::string_view line) const
{
    if (mDiagnosticSink)
        mDiagnosticSink(line);
}

} // namespace fw
