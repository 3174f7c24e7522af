// The report studio answers "/templates"; the profile and the reports tab link it once it is here.
import { ROUTE_PAGES } from "../../core/router/route-pages";
import { ReportTemplatesPage } from "./ReportTemplatesPage";

ROUTE_PAGES.templates = ReportTemplatesPage;
