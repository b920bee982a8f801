#pragma once

/// The per-user folder for sockets and other run-time files that Qt and the credential store
/// expect before the application object exists.
namespace RuntimeDirectory {
/// Where the platform has such a folder and the session did not name one (a console login, su,
/// a container), makes the user's private one and names it, as Qt would after warning.
void prepare();
} // namespace RuntimeDirectory
