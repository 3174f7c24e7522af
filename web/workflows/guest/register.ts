// The guest page answers the router's "/external/<token>" route.
import { ROUTE_PAGES } from "../../core/router/route-pages";
import { ExternalGuestPage } from "./ExternalGuestPage";

ROUTE_PAGES.external = ExternalGuestPage;
