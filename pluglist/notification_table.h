// The New Device Notification Table: the driver's table copy listed under a framed heading.
#ifndef PLUGLIST_NOTIFICATION_TABLE_H
#define PLUGLIST_NOTIFICATION_TABLE_H

#include <stdint.h>

// Fetches the table with function 229 and lists every entry in use under a framed heading.
void show_notification_table();

#endif
