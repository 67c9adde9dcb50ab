// The file-in-use question (template IDD_FILE_IN_USE): a target that another program holds open
// can be tried again, replaced at the next restart, or the installation cancelled.
#pragma once

#include <string>

#include "dialog.h"
#include "run/install_window.h"

namespace kest {

// Runs the question modally, owned by `owner` (disabled while it is open).
CFileInUseAnswer RunFileInUseDialog(HWND owner, const std::string& target,
                                    const std::string& program);

class CDlgFileInUse : public CDialog {
  public:
    explicit CDlgFileInUse(std::string text);

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override { EndDialog(IDRETRY); }
    bool OnCommand(WORD id, WORD code, HWND control) override;

  private:
    std::string m_text;
};

}  // namespace kest
