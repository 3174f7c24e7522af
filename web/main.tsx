// The local-only guard must be in force before any other module can send a request.
import "./core/local-guard/first";
import { SHELL_MODULES } from "./app/shells";
import { start } from "./core/start/startup";

start(SHELL_MODULES);
