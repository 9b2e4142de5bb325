// Identifiers shared by the test resources and the test that reads them.
#ifndef ZK_TEST_RESOURCE_IDS_H
#define ZK_TEST_RESOURCE_IDS_H
#define IDS_GREETING 7
#define IDS_FAREWELL 23
#define IDA_MAIN 300
#define ID_FILE_OPEN 1001
#endif
