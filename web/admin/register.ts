// The operators' console answers "/admin"; the app bar's admin link appears once it is here.
import { ROUTE_PAGES } from "../core/router/route-pages";
import { AdminConsole } from "./AdminConsole";

ROUTE_PAGES.admin = AdminConsole;
