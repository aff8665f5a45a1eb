/*
 * Forwards the delegate's sends to the page as script text from the pagescript helpers, evaluated
 * in the attached web view. With no view attached, each send, load and evaluate does nothing.
 * Payload sends check their size and pointer first.
 */
#include "framework/EditorDelegate.h"

#include <nlohmann/json.hpp>

#include "framework/PageScript.h"
#include "framework/WebView.h"

namespace fw
{

namespace
{
// Size 0 passes even with null data, size 4 with null data fails, and size -1 fails whatever the
// pointer.
bool isPayload(int dataSize, const void* data) { return dataSize == 0 || (dataSize > 0 && data != nullptr); }
} // namespace

// The base handles no page command; subclasses override this to claim messages.
bool EditorDelegate::OnArbitraryMsgFromUI(int /*msgTag*/, int /*ctrlTag*/, int /*dataSize*/, const void* /*data*/)
{
    return false;
}

void EditorDelegate::SendArbitraryMsgFromDelegate(int msgTag, int dataSize, const void* data)
{
    if (!isPayload(dataSize, data))
        return;
    // The cast runs only after isPayload has ruled out a negative size, so it cannot wrap to a
    // huge size_t.
    evaluateScript(pagescript::arbitraryMsg(msgTag, data, static_cast<std::size_t>(dataSize)));
}

void EditorDelegate::SendJSONFromDelegate(const nlohmann::json& document)
{
    const std::string text = document.dump();
    evaluateScript(pagescript::arbitraryMsg(kJsonMsgTag, text.data(), text.size()));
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
    // An empty function is skipped, so a view that is ready before setEditorInitFunc is called
    // triggers nothing.
    if (mEditorInitFunc)
        mEditorInitFunc();
}

void EditorDelegate::loadHtml(std::string_view html)
{
    if (mWebView)
        mWebView->loadHtml(html);
}

void EditorDelegate::loadFile(std::string_view path)
{
    if (mWebView)
        mWebView->loadFile(path);
}

void EditorDelegate::sendParamValueScript(int paramIdx, double normalized)
{
    evaluateScript(pagescript::paramValue(paramIdx, normalized));
}

void EditorDelegate::evaluateScript(const std::string& script)
{
    if (mWebView)
        mWebView->evaluateScript(script);
}

} // namespace fw
