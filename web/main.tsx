// The local-only guard must be in force before any other module can send a request.
import "./core/local-guard/first";
import { start } from "./core/start/startup";

start();
