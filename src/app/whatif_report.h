// The text of a /WHATIF check: one line per item, CR LF ended, fields separated by one TAB, the
// first field a fixed word, so that scripts can read it:
//   SCRIPT  Setup.qsx  OK  <creator>             or  SCRIPT  Setup.qsx  FAILED  <reason>
//   GROUP   <name>
//   DEST    <folder>  OK                         or  DEST  <folder or ->  BLOCKED  <reason>
//   CREATE  <folder>                             each level the run would create, from the left
//   FILE    <name>  <size or ->  NEW | REPLACE | READONLY | INUSE | MISSING | UNREADABLE |
//           BLOCKED  [<reason>]
//   STAMP   <key>  <value name>  OK | DENIED  <reason>
//   RESULT  0 | 3010 | 1603  <why>
#pragma once

#include <string>

#include "run/run_plan.h"

namespace kest {

// The exit code that a run would end with.
int PlanExitCode(const CRunPlan& plan);

// Every line of the plan, in order; the last is the RESULT line.
std::string FormatPlan(const CRunPlan& plan);

}  // namespace kest
