// Injected by the build from the client settings file.
declare const __NORVANE_SETTINGS__: Record<string, string>;
