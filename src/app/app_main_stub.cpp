// Placeholder until the entry logic lands; replaced by the install-run work.
#include "app/app_main.h"

int KestUnpackMain(const std::string&, IAppShell& shell) {
    shell.ShowMessage("KestUnpack is not complete yet.", true);
    return KEST_EXIT_FAILURE;
}
