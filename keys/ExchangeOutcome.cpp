/*
 * Turns an exchange status into what the user sees. Done passes through as success. Every other
 * status becomes Failed, with the caller's title, a text id and the status's reason.
 */
#include "keys/ExchangeOutcome.h"

#include "platform/TextIds.h"

ServiceOutcome ExchangeOutcome(ExchangeStatus status, int title) {
    // NothingSelected and DatabaseFailed keep this default text.
    int text = TXT_FILE_DATABASE_FAILED;
    switch (status) {
    case ExchangeStatus::Done:
        return ServiceOutcome::Done();
    case ExchangeStatus::FileMissing:
        text = TXT_FILE_MISSING;
        break;
    case ExchangeStatus::NotAnExchangeFile:
    case ExchangeStatus::InvalidPrograms:
        text = TXT_FILE_NOT_EXCHANGE;
        break;
    case ExchangeStatus::TooLarge:
        text = TXT_FILE_TOO_LARGE;
        break;
    case ExchangeStatus::WriteFailed:
        text = TXT_FILE_WRITE_FAILED;
        break;
    case ExchangeStatus::TooManyAssignments:
        text = TXT_FILE_TOO_MANY_ASSIGNMENTS;
        break;
    case ExchangeStatus::NothingSelected:
    case ExchangeStatus::DatabaseFailed:
        break;
    }
    return {OutcomeKind::Failed, title, text, ExchangeStatusReason(status)};
}
