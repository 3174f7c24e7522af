// The profile and settings page answers "/profile" and "/profile/<section>".
import { ROUTE_PAGES } from "../core/router/route-pages";
import { ProfilePage } from "./ProfilePage";

ROUTE_PAGES.profile = ProfilePage;
