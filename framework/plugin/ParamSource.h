#pragma once

namespace fw
{

// Where a parameter change came from, as the parameter hooks are told.
enum class ParamSource
{
    Host = 1,   // host automation or a host's edit
    Recall = 2, // a preset or state being restored
    Page = 3,   // the editor page
};

} // namespace fw
