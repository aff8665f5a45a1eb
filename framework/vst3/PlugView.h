#pragma once

namespace fw::vst3
{

// The view the framework makes when a VST3 host asks for the plug-in's editor; hosts
// name it in their calls about the editor.
class PlugView
{
public:
    PlugView(int width, int height) noexcept : mWidth(width), mHeight(height) {}

    int width() const noexcept { return mWidth; }
    int height() const noexcept { return mHeight; }

private:
    int mWidth;
    int mHeight;
};

} // namespace fw::vst3
