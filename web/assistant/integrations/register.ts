// The agents page answers "/agents".
import { ROUTE_PAGES } from "../../core/router/route-pages";
import { AgentActivityPage } from "./AgentActivityPage";

ROUTE_PAGES.agents = AgentActivityPage;
