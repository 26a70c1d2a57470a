/*
 * Ties arming and disarming the server's learn to one receiver object, so that destroying the
 * receiver also ends its learn.
 */
#include "PXMidiLearnReceiver.h"

#include <utility>

PXMidiLearnReceiver::PXMidiLearnReceiver(Handler onLearnt, PXMidiControlServer& server)
    : onLearnt(std::move(onLearnt)), server(server)
{
}

PXMidiLearnReceiver::~PXMidiLearnReceiver() { server.ClearQuickMapWindow(this); }

void PXMidiLearnReceiver::Arm() { server.SetQuickMapWindow(this); }

void PXMidiLearnReceiver::Disarm() { server.ClearQuickMapWindow(this); }
