// The messages that the window of window_peer answers (WindowPeer.cpp).
#pragma once

#include <windows.h>

constexpr UINT kPeerAdd = WM_USER + 1;          // answers wParam + lParam
constexpr UINT kPeerCallBack = WM_USER + 2;     // sends kPeerCalledBack (lParam) to window wParam; its answer + 1000
constexpr UINT kPeerCalledBack = WM_USER + 3;   // what the asker's own window gets back
constexpr UINT kPeerSleep = WM_USER + 4;        // sleeps lParam ms, answers 4
constexpr UINT kPeerReplyEarly = WM_USER + 5;   // ReplyMessage(77), then 5 after 300 ms
constexpr UINT kPeerInSend = WM_USER + 6;       // answers InSendMessage()
constexpr UINT kPeerExit = WM_USER + 8;         // the process ends at once
constexpr UINT kPeerPostedLine = WM_USER + 9;   // posted: printed
constexpr UINT kPeerDestroySoon = WM_USER + 11; // posted: sleeps lParam ms, destroys the window
