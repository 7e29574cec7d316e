// The precompiled GoogleTest headers of the test programs are made with this file's flags.
