#include "tools/klvupd/ControllerLink.h"

ControllerLink::ControllerLink (const BridgeLibrary& b, BridgeEvents& e, SendGate& g, int deviceNumber,
                                int version)
    : bridge (b), gate (g), number (deviceNumber), firmwareVersion (version),
      mailbox (e.mailbox (deviceNumber)), bridgeInput (*this)
{
    // Answers left over from before this update are not answers to it.
    mailbox->beginTransfer();
}

void ControllerLink::BridgeInput::drop()
{
    std::vector<Answer> dropped;
    read (dropped);
}

void ControllerLink::BridgeInput::read (std::vector<Answer>& into)
{
    unsigned char buffer[256] = {};
    for (int length = (int) sizeof (buffer);
         link.bridge.input (link.number, buffer, &length) != 0 && length > 0; length = (int) sizeof (buffer))
        into.push_back ({buffer[0], length > 1 ? buffer[1] : uint8_t (0)});
}

bool ControllerLink::writeReport (const TransferProtocol::Report& report)
{
    mailbox->beforeWrite (bridgeInput);

    // A report that does not get out shows as a missing answer, as in the
    // program; one after Ctrl-C is never sent at all.
    return gate.send (
        [&]
        {
            if (bridge.write (number, report.data(), (int) report.size()) != 0)
                ++delivered;
        });
}

TransferLink::Wait ControllerLink::waitForAnswer (int timeoutMs, Answer& answer)
{
    return mailbox->waitForAnswer (timeoutMs, answer, bridgeInput);
}

bool ControllerLink::pause (int milliseconds)
{
    return mailbox->pause (milliseconds);
}
