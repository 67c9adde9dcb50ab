// The destination directory dialog (template 129): names the file group, proposes its
// destination, and lets the user accept it, type another or pick one with the folder chooser.
#pragma once

#include <optional>
#include <string>

#include "dialog.h"
#include "platform/win32/win32_handles.h"

namespace kest {

struct CDestPathArgs {
    std::string groupName;
    std::string proposedPath;
};

// Runs the dialog modally, owned by `owner` (disabled while it is open). On OK the chosen path,
// ending in a backslash; nothing for Cancel, Escape or the close box.
std::optional<std::string> RunDestPathDialog(HWND owner, const CDestPathArgs& args);

class CDlgDestPath : public CDialog {
  public:
    CDlgDestPath(std::string groupName, std::string destPath);

    std::string GetChosenPath() const { return m_destPath; }

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(WORD id, WORD code, HWND control) override;

  private:
    void OnBrowse();
    // Takes `path` with a trailing backslash as the destination and shows it in the edit.
    void SetChosenPath(const std::string& path);

    std::string m_groupName;
    std::string m_destPath;
    // The browse button's picture; the button does not own it.
    CGdiObject<HBITMAP> m_folderBitmap;
};

}  // namespace kest
