// What an import or export of an exchange file tells the user: the window shows the reason with the
// file's name, molvanectl prints it.
#pragma once

#include "platform/ServiceOutcome.h"
#include "store/ExchangeFile.h"

// Done for ExchangeStatus::Done; otherwise Failed with `title`, the text that says why and the same
// reason in words for the command line.
ServiceOutcome ExchangeOutcome(ExchangeStatus status, int title);
