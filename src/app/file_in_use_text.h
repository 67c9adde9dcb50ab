// The file-in-use question's text, without a window.
#pragma once

#include <string>

namespace kest {

// Names the file and the program that holds it ("another program" when none can be named), and
// says what each answer does.
std::string FileInUseQuestionText(const std::string& target, const std::string& program);

}  // namespace kest
