/*
 * Writes each page script to the stream as one flushed line.
 */
#include "host/StdoutWebView.h"

void StdoutWebView::evaluateScript(std::string_view script)
{
    std::fwrite(script.data(), 1, script.size(), mOut);
    std::fputc('\n', mOut);
    std::fflush(mOut);
}
