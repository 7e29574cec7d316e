/*
 * Program entry: the process exits with whatever CTessalyApp::Run returns.
 */
#include "converter/TessalyApp.h"

int main()
{
    CTessalyApp app;
    return app.Run();
}
