// Injected by the build from the client settings file.
declare const __NORVANE_SETTINGS__: Record<string, string>;
// True in a build that writes the offline worker (not on the development server).
declare const __NORVANE_OFFLINE_WORKER__: boolean;
