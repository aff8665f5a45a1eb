/*
 * Each call appends a copy of its text to the list for its kind, keeping call order, and clear
 * empties all three lists together.
 */
#include "support/RecordingWebView.h"

namespace fw
{

void RecordingWebView::evaluateScript(std::string_view script) { mScripts.emplace_back(script); }

void RecordingWebView::loadHtml(std::string_view html) { mHtml.emplace_back(html); }

void RecordingWebView::loadFile(std::string_view path) { mFiles.emplace_back(path); }

void RecordingWebView::clear()
{
    mScripts.clear();
    mHtml.clear();
    mFiles.clear();
}

} // namespace fw
