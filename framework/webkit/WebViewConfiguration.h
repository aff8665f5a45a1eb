#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "framework/webkit/UserContentController.h"

namespace fw::webkit
{

// Switches set by their key names, as the configuration and preferences objects take them.
using KeyedSwitches = std::map<std::string, bool, std::less<>>;

struct WebPreferences
{
    KeyedSwitches values;
};

// Everything a web view is created with.
struct WebViewConfiguration
{
    KeyedSwitches values;
    std::shared_ptr<WebPreferences> preferences;
    std::shared_ptr<UserContentController> userContentController;
};

} // namespace fw::webkit
