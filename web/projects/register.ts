// The shared-sheet page answers the router's "/share/<token>" route.
import { ROUTE_PAGES } from "../core/router/route-pages";
import { SharedSheetViewer } from "./sheets/SharedSheetViewer";

ROUTE_PAGES.share = SharedSheetViewer;
