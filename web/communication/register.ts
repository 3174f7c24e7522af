// The communication pages the router shows.
import { ROUTE_PAGES } from "../core/router/route-pages";
import { ActionInboxPage } from "./inbox/ActionInboxPage";

ROUTE_PAGES.inbox = ActionInboxPage;
