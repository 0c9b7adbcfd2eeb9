#pragma once

#include "framework/BaseApp.h"

namespace qd {

/// An app that can work in units of the user's choice.
class cSuBaseApp : public CqdBaseApp {
public:
    using CqdBaseApp::CqdBaseApp;
};

/// The class from which every app derives, and the root's.
class CqdApp : public cSuBaseApp {
public:
    using cSuBaseApp::cSuBaseApp;
};

} // namespace qd
