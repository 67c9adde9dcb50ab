// The folder chooser: the shell's folder browser, or an old-style (pre-Explorer) save dialog
// reduced to a directory picker where the caller asks for it.
#pragma once

#include <windows.h>

#include <string>

namespace kest {

class CChooseDirDlg {
  public:
    virtual ~CChooseDirDlg() = default;

    // `path` is the starting folder (may be empty) and receives the chosen directory: as the
    // shell gives it (a backslash only for a drive root), or from the old-style dialog without
    // a trailing backslash ("D:" for a drive root). TRUE when a directory was chosen; FALSE
    // (path unchanged) on cancel or failure.
    BOOL ChooseDirectory(std::string& path, HWND parent, BOOL forceOldStyle,
                         const std::string& title);
};

// The shell browser's callback: selects the starting folder (`data`) once the browser is up.
int CALLBACK BrowseCallbackProc(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);

// The old-style branch: GetSaveFileNameA without OFN_EXPLORER, on template 999, whose hook hides
// the file-name half and puts a dummy name ("Junk") in it, so that OK yields a file inside the
// chosen directory.
class COldFileDirDialog {
  public:
    COldFileDirDialog(HWND parent, std::string initialDir, std::string title);

    // TRUE with the directory (no trailing backslash) when the user pressed OK.
    BOOL DoModal(std::string& directory);

  private:
    static UINT_PTR CALLBACK HookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog(HWND hwnd);
    void OnPaint(HWND hwnd);

    HWND m_parent;
    std::string m_initialDir;
    std::string m_title;
    bool m_firstPaint = false;
};

}  // namespace kest
