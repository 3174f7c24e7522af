// Which navigations open the application. Paths that name a file (the manual, a sample
// drawing) and the help page are the web site's: the server answers them, or the browser
// says it is offline; the kept application must not stand in for them.
const WEB_SITE_FILE = /\.[A-Za-z0-9]+$/;
const WEB_SITE_PAGE = /^\/help\/?$/;

export function opensApplication(pathname: string): boolean {
  return !WEB_SITE_FILE.test(pathname) && !WEB_SITE_PAGE.test(pathname);
}
