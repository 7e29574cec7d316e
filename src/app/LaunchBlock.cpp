/*
 * Reads the host's launch text from a named shared block, always signals the host's read-done
 * event, and stores the text's fields into the launch values. It also formats the log line that
 * records those values.
 */
#include "app/LaunchBlock.h"

#include "app/LaunchValues.h"
#include "platform/kernel/Kernel.h"
#include "storage/ActionLog.h"
#include "storage/CodePage.h"

LaunchReadOutcome ReadLaunchParameters(CLaunchValues& values)
{
    std::string text;
    // A missing block leaves the text empty, which ends with the default Missing outcome.
    if (auto block = CSharedBlock::Open(kLaunchBlockName))
        text = block->ReadText();

    // The host waits for this event whatever the block held.
    if (auto event = CNamedEvent::CreateOrOpen(kReadDoneEventName))
        (void)event->Set();

    // The default outcome is Missing with a count of 0, returned as is for an absent or empty
    // block.
    LaunchReadOutcome outcome;
    if (text.empty())
        return outcome;
    outcome.fieldCount = StoreLaunchFields(SplitText(text, kLaunchFieldSeparator), values);
    // Six fields, for example, give TooFewFields with fieldCount 6, and those six values are still
    // stored.
    outcome.result = outcome.fieldCount < 8 ? LaunchReadResult::TooFewFields : LaunchReadResult::Stored;
    return outcome;
}

std::string DescribeLaunchValues(const CLaunchValues& values)
{
    // The numbers are printed as they are, while every text value goes through ShowValueInLog.
    return Utf8ToAnsi("실행 정보: ") + "clg_no=" + std::to_string(values.clgNo) +
           " pri_no=" + std::to_string(values.priNo) + " book=" + ShowValueInLog(values.bookCode) +
           " mode=" + ShowValueInLog(values.mode) + " version=" + std::to_string(values.updateVersion) +
           " format_set=" + ShowValueInLog(values.formatSetName);
}
