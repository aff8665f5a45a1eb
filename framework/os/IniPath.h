#pragma once

#include <string>
#include <string_view>

namespace fw
{

// The per-user settings folder of a plug-in, without a trailing separator:
// $TOLVES_SETTINGS_DIR when set and not empty (taken as the folder itself),
// else $XDG_DATA_HOME/<name> when XDG_DATA_HOME is absolute, else
// $HOME/.local/share/<name>. Empty when none of these can be found.
//
// Callers create only the last level of the folder, as on the platforms where the
// application-data folder always exists; so for the two XDG forms the folder's
// parent is created here when missing, with the user's default permissions.
std::string INIPath(std::string_view pluginName);

} // namespace fw
