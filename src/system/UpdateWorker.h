#pragma once
// The update dialog's worker thread.

class CUpdateDialog;

// Checks the server again, downloads the package, verifies its signature and
// starts it, reporting every step to the dialog; then closes the browser.
// Failures and a stop request end it with the dialog's failure texts. The
// files of a failed or refused package are deleted. Returns 0.
unsigned long UpdateWorker(CUpdateDialog* pDlg);
