/*
 * Builds the application object and returns the result of its Run as the process exit code.
 */
#include "app/KestrinApp.h"

int main()
{
    CKestrinApp app;
    return app.Run();
}
