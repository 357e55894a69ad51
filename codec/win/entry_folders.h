#pragma once

// The folders an extraction writes into: the extraction folder and the folders its
// entries name, each made or found as a real folder inside the one before it, never
// through a link, and held open for the whole extraction (win32/no_follow.h). A link
// planted in the extraction folder while entries are written (a program of the same
// user racing the extraction) can then neither lead an entry outside nor be put in
// the place of a folder already checked.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "no_follow.h"

namespace kvr {

class EntryFolders {
  public:
    // Holds `root`, which the caller has made; every `make` fails when it is not a
    // real folder where its parent says (a link stands there).
    explicit EntryFolders(const std::string& root);

    // Makes the folders of `relative` (folder names inside the extraction folder,
    // "\" between and after them; "" for the extraction folder itself) one by one,
    // each inside the one before; false when one cannot be made or is not a real
    // folder (a file or a link stands in its place).
    bool make(std::string_view relative);

    // Whether the folder `relative` (as for `make`) has been made or found by `make`.
    bool holds(std::string_view relative) const;

  private:
    static std::string Key(std::string_view relative);

    // By folder names inside the extraction folder, without the trailing "\".
    std::map<std::string, win32::HeldFolder, std::less<>> held_;
};

}  // namespace kvr
