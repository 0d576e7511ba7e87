#pragma once

#include "ui/application/application.h"

/// The application: registers the scene document type, makes the main
/// window and carries out the command line.
class CVeltraneApp : public fw::Application {
public:
    CVeltraneApp();
    ~CVeltraneApp() override = default;

    bool InitInstance() override;
    /// Help > About.
    void OnAppAbout();
};
