#include "dlg_file_in_use.h"

#include <utility>

#include "app/file_in_use_text.h"
#include "resource.h"

namespace kest {

CFileInUseAnswer RunFileInUseDialog(HWND owner, const std::string& target,
                                    const std::string& program) {
    CDlgFileInUse dialog(FileInUseQuestionText(target, program));
    switch (dialog.DoModal(owner)) {
        case IDRETRY:
            return CFileInUseAnswer::TryAgain;
        case IDC_IN_USE_AT_RESTART:
            return CFileInUseAnswer::ReplaceAtRestart;
        default:
            // Cancel, Escape, the close box, or a dialog that could not be shown.
            return CFileInUseAnswer::Cancel;
    }
}

CDlgFileInUse::CDlgFileInUse(std::string text)
    : CDialog(IDD_FILE_IN_USE), m_text(std::move(text)) {}

BOOL CDlgFileInUse::OnInitDialog() {
    CenterWindow();
    // The text comes with LF line breaks; a static control breaks lines at CR LF or LF alike.
    SetItemText(IDC_IN_USE_TEXT, m_text);
    SendDlgItemMessageA(Handle(), IDC_IN_USE_ICON, STM_SETICON,
                        reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_WARNING)), 0);
    MessageBeep(MB_ICONWARNING);
    return TRUE;  // the focus goes to the first tab stop, Try Again
}

bool CDlgFileInUse::OnCommand(WORD id, WORD code, HWND) {
    if (code != BN_CLICKED) return false;
    if (id == IDRETRY || id == IDC_IN_USE_AT_RESTART) {
        EndDialog(id);
        return true;
    }
    return false;
}

}  // namespace kest
