// The service's work: keeps the targets running in the user's session, checking them at least six
// seconds apart, and serves the start-request socket, until SIGTERM or SIGINT arrives. Both
// signals must be blocked in every thread before this is called.
#pragma once

/// Returns once a stop signal has arrived and everything has stopped.
void _doMainLoop();
